// The proving ground: the default game's test level. Its main reports each
// step, so that a run's log shows the level script going.
#include maps\_utility;
#using_animtree("crate");

main()
{
	maps\_load::main();
	println("proving_ground: main");
	precacheitem("boltrifle");
	level thread arm_player();
	level thread watch_trigger("lane_walkthrough", false);
	level thread watch_trigger("lane_once", true);
	level thread watch_trigger("lane_hurt", false);
	level thread watch_trigger("lane_target", false);
	level thread watch_damage("lane_target");
	level thread open_crate();
	level thread door_switch();
	level thread tour();
	level thread fire_range();
	level thread debug_line();
	level thread soldiers();
	level thread paths();
	wait 0.05;
	println("proving_ground: door");
	level.door = getent("door", "targetname");
	wait 0.05;
	if (isdefined(level.door))
		println("proving_ground: door found");
	for (i = 0; i < level.struct.size; i++)
	{
		if (isdefined(level.struct[i].targetname) && level.struct[i].targetname == "lookout")
			println("proving_ground: lookout at " + level.struct[i].origin);
	}
	flag_wait("load_done");
	println("proving_ground: loaded");
}

// The player gets the test rifle once he stands in the level; the log then
// tells each change of weapon, each burst of fire and each reload.
arm_player()
{
	level waittill("connected", player);
	wait 0.5;
	player giveweapon("boltrifle");
	player switchtoweapon("boltrifle");
	println("proving_ground: gave boltrifle, clip " + player getweaponammoclip("boltrifle") + " reserve " + player getweaponammostock("boltrifle"));
	player thread report("weapon_change");
	player thread report("begin_firing");
	player thread report("end_firing");
	player thread report("reload_start");
	player thread report("reload");
	player thread report("pickup");
}

report(note)
{
	self endon("disconnect");
	for (;;)
	{
		self waittill(note);
		println("proving_ground: " + note + ", clip " + self getweaponammoclip("boltrifle") + " reserve " + self getweaponammostock("boltrifle"));
	}
}

// The combat lane's triggers: a line for each "trigger" notify, at most one
// a second while something stays inside (a trigger_hurt notifies with every
// hurt). A trigger_once removes itself after its notify, so its watch ends.
watch_trigger(name, once)
{
	trigger = getent(name, "targetname");
	if (!isdefined(trigger))
	{
		println("proving_ground: no trigger " + name);
		return;
	}
	trigger endon("death");
	for (;;)
	{
		trigger waittill("trigger", who);
		println("proving_ground: " + name + " triggered by " + who.classname);
		if (once)
			return;
		wait 1;
	}
}

// The damage trigger behind the thin wall: a line for each hit that reaches it.
watch_damage(name)
{
	trigger = getent(name, "targetname");
	if (!isdefined(trigger))
	{
		println("proving_ground: no trigger " + name);
		return;
	}
	trigger endon("death");
	for (;;)
	{
		trigger waittill("damage", amount, attacker, direction, point, mod);
		println("proving_ground: " + name + " damage " + amount + " " + mod + " from " + attacker.classname);
	}
}

// The script-model crate opens its lid once the level runs; the log tells
// when the animation's end is heard.
open_crate()
{
	crate = getent("lid_crate", "targetname");
	if (!isdefined(crate))
	{
		println("proving_ground: no lid crate");
		return;
	}
	crate useanimtree(#animtree);
	crate setflaggedanimknob("lid", %crate_lid_open, 1, 0.2, 1);
	crate waittillmatch("lid", "end");
	println("proving_ground: crate lid open");
}

// The door's switch: a player's use of the trigger_use beside the doorway
// raises the door out of it, and once it is up a crate is thrown down behind
// it. The log tells each step.
door_switch()
{
	trigger = getent("door_switch", "targetname");
	door = getent("door", "targetname");
	if (!isdefined(trigger) || !isdefined(door))
	{
		println("proving_ground: no door switch");
		return;
	}
	trigger waittill("trigger", who);
	println("proving_ground: door_switch used by " + who.classname);
	door movez(108, 2, 0.5, 0.5);
	door waittill("movedone");
	println("proving_ground: door open at " + door.origin);
	level thread drop_crate();
}

// The crate hanging behind the door falls to the floor as a physics body,
// given a light push at its top; it is at rest once its origin has not
// changed for half a second.
drop_crate()
{
	crate = getent("drop_crate", "targetname");
	if (!isdefined(crate))
	{
		println("proving_ground: no drop crate");
		return;
	}
	println("proving_ground: crate launched from " + crate.origin);
	crate physicslaunch(crate.origin + (0, 0, 32), (0, -10, 0));
	last = crate.origin;
	still = 0;
	while (still < 10)
	{
		wait 0.05;
		if (crate.origin == last)
		{
			still++;
			continue;
		}
		last = crate.origin;
		still = 0;
	}
	println("proving_ground: crate at rest at " + crate.origin);
}

// The tour, only when the dvar "scr_proving_ground_tour" is 1 (on the command
// line: +set scr_proving_ground_tour 1): once the player is in, a hud text and
// an objective, the tour origin moved along a curve through three nodes, a
// save at the level's start and a change of level to the proving ground
// again. The dvar goes back to 0 first, so the next start has no tour.
tour()
{
	if (getdvarint("scr_proving_ground_tour") != 1)
		return;
	mover = getent("tour_origin", "targetname");
	if (!isdefined(mover))
	{
		println("proving_ground: no tour origin");
		return;
	}
	level waittill("connected", player);
	println("proving_ground: tour");

	hud = newhudelem();
	hud.x = 320;
	hud.y = 40;
	hud settext("Proving ground tour");
	println("proving_ground: hud text at (" + hud.x + ", " + hud.y + ")");
	objective_add(0, "current", "Follow the tour", mover.origin);
	println("proving_ground: objective 0 current");

	start = mover.origin;
	curve = getcurve();
	// Every leg climbs and turns on all three axes: a tangent with a zero
	// component keeps its length, which would throw the path wide.
	addnodetocurve(curve, start);
	addnodetocurve(curve, start + (64, 32, 16));
	addnodetocurve(curve, start + (96, 96, 32));
	setcurvespeed(curve, 64);
	buildcurve(curve);
	setcurvenotifyent(curve, mover);
	mover thread tour_nodes(curve, 2);
	mover thread tour_follow(curve);
	startcurve(curve);
	mover waittill("tour_curve_done");
	println("proving_ground: tour origin at " + mover.origin);

	savegame("levelstart");
	println("proving_ground: saved levelstart");
	setdvar("scr_proving_ground_tour", "0");
	changelevel("proving_ground");
	println("proving_ground: changelevel proving_ground");
}

// A line for each node the curve's travelling point passes; after the last
// one the origin stands at its end.
tour_nodes(curve, last)
{
	for (;;)
	{
		self waittill("curve_nodehit", index, node);
		println("proving_ground: curve_nodehit " + node + ", origin at " + self.origin);
		if (node == last)
		{
			self.origin = getcurveserverpos(curve);
			self notify("tour_curve_done");
			return;
		}
	}
}

// The origin follows the curve's travelling point each frame.
tour_follow(curve)
{
	self endon("tour_curve_done");
	for (;;)
	{
		wait 0.05;
		self.origin = getcurveserverpos(curve);
	}
}

// The fire range, only when the dvar "scr_proving_ground_fire" is 1 (on the
// command line: +set scr_proving_ground_fire 1): once the player is in, a
// magic bullet from the world at the lid crate (the log tells any damage it
// takes, then its health) and a bad place over the burnable ground north-east
// of the spawn point, where the fire manager's test fires burn.
fire_range()
{
	if (getdvarint("scr_proving_ground_fire") != 1)
		return;
	crate = getent("lid_crate", "targetname");
	if (!isdefined(crate))
	{
		println("proving_ground: no lid crate");
		return;
	}
	level waittill("connected", player);
	wait 0.5;
	crate.health = 1000;
	crate setcandamage(true);
	crate thread watch_magic_bullet();
	magicbullet("boltrifle", crate.origin + (-128, 0, 16), crate.origin + (0, 0, 16));
	wait 0.25;
	println("proving_ground: magicbullet at the lid crate, health " + crate.health);
	badplace_cylinder("fire_range", 5, (192, 192, 0), 96, 72, "axis");
	println("proving_ground: badplace_cylinder fire_range at (192, 192, 0)");
}

watch_magic_bullet()
{
	self waittill("damage", amount, attacker, direction, point, mod);
	println("proving_ground: lid crate damage " + amount + " " + mod + " from " + attacker.classname);
}

// A developer's debug line, only when the dvar "scr_proving_ground_debugline"
// is 1 (with developer and developer_script on, as line() is a developer
// command): every frame a magenta line 100 units ahead of the player's eye,
// across his view from left to right, untested against depth, so that it
// lies along the middle row of the screen.
debug_line()
{
	if (getdvarint("scr_proving_ground_debugline") != 1)
		return;
	level waittill("connected", player);
	println("proving_ground: debug line");
	for (;;)
	{
		eye = player geteye();
		angles = player getplayerangles();
		ahead = eye + anglestoforward(angles) * 100;
		across = anglestoright(angles) * 1000;
		line(ahead - across, ahead + across, (1, 0, 1), 1, 0, 0);
		wait 0.05;
	}
}

// The two axis riflemen stay only when the dvar "scr_proving_ground_ai" is 1
// (on the command line: +set scr_proving_ground_ai 1); otherwise they go at
// once, so that the level runs as it did without them. With them, the log
// tells what each soldier's scripts set up and a few of its fields, then the
// first is hurt (its "pain" script plays) and then killed (its "death"
// script plays and the body goes).
soldiers()
{
	soldiers = getentarray("soldier", "targetname");
	if (getdvarint("scr_proving_ground_ai") != 1)
	{
		for (i = 0; i < soldiers.size; i++)
			soldiers[i] delete();
		return;
	}
	for (i = 0; i < soldiers.size; i++)
	{
		s = soldiers[i];
		println("proving_ground: soldier " + s getentitynumber() + " team " + s.team + " init " + s.a_script + " idle " + isdefined(s.a_idle));
		println("proving_ground: soldier " + s getentitynumber() + " accuracy " + s.accuracy + " goalradius " + s.goalradius + " health " + s.health);
		// In range: an out-of-range value would be clamped and reported as a
		// script error, which in developer mode ends the level.
		s.fovcosine = 0.5;
		println("proving_ground: soldier " + s getentitynumber() + " fovcosine " + s.fovcosine);
	}
	if (soldiers.size == 0)
		return;
	if (soldiers.size > 1)
		level thread scripted_soldier(soldiers[1]);
	wait 0.5;
	victim = soldiers[0];
	victim thread watch_soldier();
	victim dodamage(10, victim.origin);
	wait 0.1;
	println("proving_ground: soldier " + victim getentitynumber() + " hurt, health " + victim.health + " script " + victim.a_script);
	wait 1;
	if (!isdefined(victim))
		return;
	number = victim getentitynumber();
	victim dodamage(victim.health + 1, victim.origin);
	// The death state starts at the soldier's next think, after this frame's
	// scripts have run.
	wait 0.1;
	if (isdefined(victim))
		println("proving_ground: soldier " + number + " killed, script " + victim.a_script);
	while (isdefined(victim))
		wait 0.05;
	println("proving_ground: soldier " + number + " body removed");
}

watch_soldier()
{
	number = self getentitynumber();
	self endon("death");
	for (;;)
	{
		self waittill("damage", amount);
		println("proving_ground: soldier " + number + " damage " + amount + ", health " + self.health);
	}
}

// The path graph, when the dvar "scr_proving_ground_paths" is 1: the log
// tells how many nodes the level has, the fields of its first cover node and
// which routes exist (with "developer_script" 1 each route's corner count
// follows on the "ai" channel).
paths()
{
	if (getdvarint("scr_proving_ground_paths") != 1)
		return;
	wait 0.05;
	nodes = getallnodes();
	println("proving_ground: paths, " + nodes.size + " nodes");
	if (nodes.size == 0)
		return;
	cover = undefined;
	for (i = 0; i < nodes.size && !isdefined(cover); i++)
	{
		if (is_cover_type(nodes[i].type))
			cover = nodes[i];
	}
	if (isdefined(cover))
	{
		name = "none";
		if (isdefined(cover.targetname))
			name = cover.targetname;
		println("proving_ground: cover node " + name + " type " + cover.type + " origin " + cover.origin + " angles " + cover.angles + " radius " + cover.radius + " spawnflags " + cover.spawnflags + " occupied " + isnodeoccupied(cover));
	}
	last = nodes[nodes.size - 1];
	println("proving_ground: findpath first to last " + findpath(nodes[0].origin, last.origin));
	println("proving_ground: findpath last to first " + findpath(last.origin, nodes[0].origin));
	if (isdefined(cover))
		println("proving_ground: findpath first to cover " + findpath(nodes[0].origin, cover.origin));
	println("proving_ground: findpath from nowhere " + findpath((20000, 20000, 0), nodes[0].origin));
}

is_cover_type(type)
{
	if (type == "Cover Stand" || type == "Cover Crouch" || type == "Cover Crouch Window" || type == "Cover Prone")
		return true;
	return type == "Cover Right" || type == "Cover Left" || type == "Cover Wide Right" || type == "Cover Wide Left";
}

#using_animtree("generic_human");

// The second soldier plays a scripted animation: its state machine takes it
// over, and the "scripted" animation script's init starts the animation.
scripted_soldier(s)
{
	number = s getentitynumber();
	s animscripted("pg_scripted", s.origin, s.angles, %pain_front);
	wait 0.2;
	println("proving_ground: soldier " + number + " animscripted, a_scripted " + s.a_scripted + " script " + s.a_script);
	s stopanimscripted();
	wait 0.2;
	println("proving_ground: soldier " + number + " stopanimscripted");
}
