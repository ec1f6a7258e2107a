// The "grenade_return_throw" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("grenade_return_throw");
	hold();
}
