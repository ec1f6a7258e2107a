// The "move" animation script of a dog: its run cycle, whose root motion
// carries it along its path.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_move");
	self setanimknob(%dog, 1, 0.2, 1);
	self setanimknob(%dog_run, 1, 0.2, 1);
	hold();
}
