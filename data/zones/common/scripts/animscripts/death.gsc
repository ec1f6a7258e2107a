// The "death" animation script of an actor: the death animation plays once;
// when the script has ended the body is handed on.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("death");
	self.a_death = %death_front;
	self setflaggedanimknob("deathanim", %death_front, 1, 0.1, 1);
	self waittillmatch("deathanim", "end");
	end_script();
}
