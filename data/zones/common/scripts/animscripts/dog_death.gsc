// The "death" animation script of a dog: its death animation plays once;
// when the script has ended the body is handed on.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_death");
	self.a_death = %dog_death;
	self setanimknob(%dog, 1, 0.1, 1);
	self setflaggedanimknob("deathanim", %dog_death, 1, 0.1, 1);
	self waittillmatch("deathanim", "end");
	end_script();
}
