// The "cover_right" animation script of an actor: the fight round the right
// edge of a cover node.
// It holds the node: shots while it sees its enemy with a clear line, a
// grenade once it has lost him for a while. The code takes it off the node
// when the node no longer covers it.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("cover_right");
	self.a_cover = %stand_aim;
	end_script();
	fight(%stand_aim, %stand_fire, true);
}
