// The "concealment_crouch" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("concealment_crouch");
	hold();
}
