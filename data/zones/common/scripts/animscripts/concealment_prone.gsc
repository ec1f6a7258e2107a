// The "concealment_prone" animation script of an actor.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("concealment_prone");
	hold();
}
