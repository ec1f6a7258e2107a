// The "grenade_cower" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("grenade_cower");
	hold();
}
