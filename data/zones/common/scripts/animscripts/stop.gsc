// The "stop" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("stop");
	hold();
}
