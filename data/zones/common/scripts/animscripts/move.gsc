// The "move" animation script of an actor: the walk or the run cycle by the
// actor's move mode, changed whenever the code changes the mode. The code
// moves the actor by the cycle's root motion along its path.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("move");
	self.a_move = %move;
	self.a_walk = %walk_forward;
	self.a_run = %run_forward;
	play_move(self.movemode);
	end_script();
	for (;;)
	{
		self waittill("movemode");
		play_move(self.movemode);
	}
}

// "run" runs; "walk" and "stop_soon" (the last steps before a stop) walk;
// "stop" leaves the cycle playing until the code starts another script.
play_move(mode)
{
	if (mode == "stop")
		return;
	self setanimknob(%move, 1, 0.2, 1);
	if (mode == "run")
		self setanimknob(%run_forward, 1, 0.2, 1);
	else
		self setanimknob(%walk_forward, 1, 0.2, 1);
}
