// The "flashed" animation script of a dog: blinded, it stands where it is
// until the code starts another script.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_flashed");
	self setanimknob(%dog, 1, 0.1, 1);
	self setanimknob(%dog_idle, 1, 0.1, 1);
	hold();
}
