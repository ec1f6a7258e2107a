// The "stop" animation script of a dog.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_stop");
	hold();
}
