// The "cover_crouch" animation script of an actor: the crouched fight behind a
// low cover node.
// It holds the node: shots while it sees its enemy with a clear line, a
// grenade once it has lost him for a while. The code takes it off the node
// when the node no longer covers it.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("cover_crouch");
	self.a_cover = %crouch_aim;
	end_script();
	fight(%crouch_aim, %crouch_fire, true);
}
