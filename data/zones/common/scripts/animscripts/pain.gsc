// The "pain" animation script of an actor.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("pain");
	self.a_pain = %pain_front;
	end_script();
}
