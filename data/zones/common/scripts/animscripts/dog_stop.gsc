// The "stop" animation script of a dog: it stands until the code starts
// another script.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_stop");
	self setanimknob(%dog, 1, 0.2, 1);
	self setanimknob(%dog_idle, 1, 0.2, 1);
	hold();
}
