// The "move" animation script of an actor.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("move");
	self.a_move = %move;
	self.a_walk = %walk_forward;
	self.a_run = %run_forward;
	hold();
}
