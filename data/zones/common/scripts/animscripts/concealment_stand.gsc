// The "concealment_stand" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("concealment_stand");
	hold();
}
