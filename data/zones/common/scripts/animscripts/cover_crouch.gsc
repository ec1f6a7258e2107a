// The "cover_crouch" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("cover_crouch");
	hold();
}
