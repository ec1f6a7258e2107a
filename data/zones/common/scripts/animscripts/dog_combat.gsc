// The "combat" animation script of a dog: one lunge at its enemy from its
// attack spot, the bite at the lunge's "dog_melee" note. The script then
// ends; the dog's state starts it again while the enemy stays in reach.
#include animscripts\utility;
#using_animtree("dog");

main()
{
	self endon("killanimscript");
	begin_script("dog_combat");
	self setanimknob(%dog, 1, 0.1, 1);
	self setflaggedanimknobrestart("attackanim", %dog_attack, 1, 0.1, 1);
	self waittillmatch("attackanim", "dog_melee");
	hit = self melee();
	// The level hears of each bite, and of what it struck.
	self notify("dog_attack", hit);
	self waittillmatch("attackanim", "end");
	end_script();
}
