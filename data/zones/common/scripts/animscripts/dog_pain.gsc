// The "pain" animation script of a dog: it flinches for a moment, then the
// script ends and the pain state gives the dog back.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_pain");
	self setanimknob(%dog, 1, 0.1, 1);
	self setanimknob(%dog_idle, 1, 0.1, 1);
	wait 0.3;
	end_script();
}
