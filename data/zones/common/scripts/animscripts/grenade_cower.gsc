// The "grenade_cower" animation script of an actor: with nowhere to run
// from a grenade it crouches where it stands, until the grenade state has
// another script for it.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("grenade_cower");
	self setanimknob(%idle, 1, 0.2, 1);
	self setanimknob(%crouch_idle, 1, 0.2, 1);
	hold();
}
