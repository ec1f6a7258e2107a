// The "pain" animation script of an actor: the pain animation plays once,
// then the script ends and the pain state gives the actor back.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("pain");
	self.a_pain = %pain_front;
	self setflaggedanimknob("painanim", %pain_front, 1, 0.1, 1);
	self waittillmatch("painanim", "end");
	end_script();
}
