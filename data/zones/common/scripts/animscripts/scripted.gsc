// The animation script of an actor under level script control; "init"
// starts the scripted animation that the level's "animscripted" asked for
// (the actor's state machine has been handed the actor already).
#include animscripts\utility;

main()
{
	self endon("killanimscript");
	begin_script("scripted");
	self waittill("end_scripted");
	end_script();
}

init(notifyname, origin, angles, animation, mode, root)
{
	self.a_scripted = true;
	if (isdefined(root))
		self startscriptedanim(notifyname, origin, angles, animation, mode, root);
	else if (isdefined(mode))
		self startscriptedanim(notifyname, origin, angles, animation, mode);
	else
		self startscriptedanim(notifyname, origin, angles, animation);
}
