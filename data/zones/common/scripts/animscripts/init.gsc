// The "init" animation script of an actor.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("init");
	self.a_idle = %stand_idle;
	self.a_crouch_idle = %crouch_idle;
	end_script();
}
