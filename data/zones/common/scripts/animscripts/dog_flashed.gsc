// The "flashed" animation script of a dog.
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("dog_flashed");
	hold();
}
