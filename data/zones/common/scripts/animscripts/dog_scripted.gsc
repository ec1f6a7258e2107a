// The "scripted" animation script of a dog.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_scripted");
	self waittill("end_scripted");
	end_script();
}
