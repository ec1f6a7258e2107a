// The "init" animation script of a dog: the code runs it once, before the
// dog's first think. It sets the fields that the dog's other scripts and
// the level read: that it is a dog, and the animations it stands, runs,
// bites and dies with.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_init");
	self.a_dog = true;
	self.a_idle = %dog_idle;
	self.a_run = %dog_run;
	self.a_attack = %dog_attack;
	self.a_death = %dog_death;
	end_script();
}
