// The "combat" animation script of an actor: the exposed fight where it
// stands. It looks for cover against its enemy, and shoots him when it sees
// him and has a clear line.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("combat");
	self.a_combat = %stand_aim;
	end_script();
	fight(%stand_aim, %stand_fire, false);
}
