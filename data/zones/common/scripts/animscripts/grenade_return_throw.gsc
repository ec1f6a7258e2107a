// The "grenade_return_throw" animation script of an actor: the grenade state
// has walked it to the grenade; it picks the grenade up and throws it back
// along the arc the state chose. The state leaves once this script ends, and
// a grenade still in the hand then is an error of the script.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("grenade_return_throw");
	self setanimknob(%combat, 1, 0.1, 1);
	self setflaggedanimknobrestart("returnanim", %grenade_return, 1, 0.1, 1);
	self waittillmatch("returnanim", "grenade_pickup");
	self pickupgrenade();
	self waittillmatch("returnanim", "grenade_throw");
	self throwgrenade();
	self waittillmatch("returnanim", "end");
	end_script();
}
