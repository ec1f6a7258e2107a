// The "death" animation script of an actor.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("death");
	self.a_death = %death_front;
	end_script();
}
