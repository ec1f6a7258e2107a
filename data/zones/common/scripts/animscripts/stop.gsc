// The "stop" animation script of an actor: while it is still arriving
// (move mode "stop_soon") the stop animation carries it its last units, then
// it stands in its idle until the code starts another script, shooting at
// its enemy whenever it may fight and has him in view.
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
	end_script();
	for (;;)
	{
		if (may_fight() && self cansee(self.enemy))
		{
			self setanimknob(%combat, 1, 0.2, 1);
			if (shoot_at_enemy(%stand_aim, %stand_fire))
				wait 0.5;
		}
		wait 0.05;
	}
}
