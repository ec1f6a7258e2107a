// The "pain" animation script of a dog.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_pain");
	hold();
}
