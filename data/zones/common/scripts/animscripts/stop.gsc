// The "stop" animation script of an actor: while it is still arriving
// (move mode "stop_soon") the stop animation carries it its last units, then
// it stands in its idle until the code starts another script.
#include animscripts\utility;
#using_animtree("generic_human");

main()
{
	self endon("killanimscript");
	begin_script("stop");
	self.a_stop = %walk_stop;
	if (self.movemode != "stop")
	{
		self setanimknob(%stop, 1, 0.2, 1);
		self setflaggedanimknob("stopanim", %walk_stop, 1, 0.2, 1);
		self waittillmatch("stopanim", "end");
	}
	self setanimknob(%idle, 1, 0.2, 1);
	self setanimknob(%stand_idle, 1, 0.2, 1);
	hold();
}
