// The proving ground: the default game's test level. Its main reports each
// step, so that a run's log shows the level script going.
#include maps\_utility;
#using_animtree("crate");

main()
{
	maps\_load::main();
	println("proving_ground: main");
	vehicle_loop();
	precacheitem("boltrifle");
	// The soldiers' grenade, only for the soldier runs (and the player's in
	// the react run).
	if (getdvarint("scr_proving_ground_ai") == 1 || getdvarint("scr_proving_ground_ai") == 2)
		precacheitem("fraggrenade");
	// The arms run's weapons, only for it: the other runs keep their weapon
	// table as it was.
	if (getdvarint("scr_proving_ground_arms") == 1)
	{
		precacheitem("fraggrenade");
		precacheitem("rocketlauncher");
	}
	// The cart run's weapons, only for it.
	if (getdvarint("scr_proving_ground_cart") == 1)
	{
		precacheitem("fraggrenade");
		precacheitem("guidedrocket");
		precacheitem("driftrocket");
	}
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
	level thread arms();
	level thread debug_line();
	level thread soldiers();
	level thread perceive();
	level thread fight();
	level thread react();
	level thread paths();
	level thread turrets();
	// Before the vehicle count, so that the count stays the map's own.
	level thread jeep_physics();
	level thread vehicles();
	level thread jeep();
	level thread scripted_vehicles();
	level thread cart();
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
	// A player who leaves before he is armed takes his arming with him.
	player endon("disconnect");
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
// raises the door out of it, and once it is up the soldiers' paths lead
// through the doorway and a crate is thrown down behind it. The log tells
// each step.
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
	// The doorway's path links, cut while the door was shut, lead through it
	// again.
	door connectpaths();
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

// The arms run, only when the dvar "scr_proving_ground_arms" is 1 (on the
// command line: +set scr_proving_ground_arms 1): once the player is in he
// gets frag grenades for his offhand and a rocket launcher beside the rifle,
// and the lid crate can be hurt. The log tells each grenade he throws, where
// it bounces and where it explodes; once it has, he is handed the rocket
// launcher, and once its rocket has hit, the rifle again. The crate's hits
// follow.
arms()
{
	if (getdvarint("scr_proving_ground_arms") != 1)
		return;
	crate = getent("lid_crate", "targetname");
	if (!isdefined(crate))
	{
		println("proving_ground: no lid crate");
		return;
	}
	level waittill("connected", player);
	wait 0.5;
	player giveweapon("fraggrenade");
	player giveweapon("rocketlauncher");
	println("proving_ground: arms, fraggrenade " + player getweaponammoclip("fraggrenade") + " + " + player getweaponammostock("fraggrenade") + ", rocketlauncher " + player getweaponammoclip("rocketlauncher") + " + " + player getweaponammostock("rocketlauncher"));
	crate.health = 1000;
	crate setcandamage(true);
	crate thread watch_crate();
	player thread watch_grenades();
	player thread watch_rockets();
}

// Each grenade the player throws: its "grenade_fire" notify, its bounces and
// its explosion.
watch_grenades()
{
	self endon("disconnect");
	for (;;)
	{
		self waittill("grenade_fire", grenade, weapon);
		println("proving_ground: grenade_fire " + weapon + " from " + grenade.origin);
		grenade thread report_bounces(weapon);
		grenade waittill("explode", position);
		println("proving_ground: " + weapon + " explode at " + position);
		self switchtoweapon("rocketlauncher");
	}
}

// A grenade's flight, one frame at a time: where it flies freely each
// frame's step differs from the last by the fall of one frame alone (800
// units/s/s: 2 units down), so a larger change is a bounce, and the grenade
// lies where it bounced last. Its first frames are left out: a thrown
// grenade's flight starts a little after its launch. Ends with the grenade.
report_bounces(weapon)
{
	self endon("death");
	wait 0.1;
	last = self.origin;
	step = undefined;
	for (;;)
	{
		wait 0.05;
		next = self.origin - last;
		if (isdefined(step) && distance(next, step + (0, 0, -2)) > 5)
		{
			println("proving_ground: " + weapon + " bounce at " + self.origin);
			// The step after a bounce starts the new flight.
			step = undefined;
		}
		else
			step = next;
		last = self.origin;
	}
}

// The rocket's impact, told to the player who fired it.
watch_rockets()
{
	self endon("disconnect");
	for (;;)
	{
		self waittill("projectile_impact", weapon, position, radius);
		println("proving_ground: projectile_impact " + weapon + " at " + position + ", radius " + radius);
		self switchtoweapon("boltrifle");
	}
}

watch_crate()
{
	self endon("death");
	for (;;)
	{
		self waittill("damage", amount, attacker, direction, point, mod);
		println("proving_ground: lid crate damage " + amount + " " + mod + " from " + attacker.classname + ", health " + self.health);
	}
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
// tells what each soldier's scripts set up and a few of its fields; the
// first is sent into the east wall, where no path leads ("bad_path"), then
// hurt (its "pain" script plays) and killed (its "death" script plays and
// the body goes); the second plays a scripted animation and then walks to
// the cover node "cover_east".
soldiers()
{
	soldiers = getentarray("soldier", "targetname");
	// The react run keeps them for itself.
	if (getdvarint("scr_proving_ground_ai") == 2)
		return;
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
	victim = soldiers[0];
	victim thread unreachable_goal();
	wait 0.5;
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
	s walk_to_cover("cover_east");
}

// The soldier walks to a cover node found by its targetname: the log tells
// its origin and its distance to the node each second, then "goal" when it
// stands there and "orientdone" once it has turned to the node's angle.
walk_to_cover(name)
{
	self endon("death");
	node = getnode(name, "targetname");
	if (!isdefined(node))
	{
		println("proving_ground: no node " + name);
		return;
	}
	number = self getentitynumber();
	self thread report_orientdone(number);
	// A small goal radius: the soldier walks up to the node itself.
	self.goalradius = 8;
	self setgoalnode(node);
	println("proving_ground: soldier " + number + " setgoalnode " + name + " at " + node.origin);
	self thread report_walk(number, node);
	self waittill("goal");
	self notify("walk_done");
	println("proving_ground: soldier " + number + " goal at " + self.origin + ", distance " + distance2d(self.origin, node.origin));
}

report_walk(number, node)
{
	self endon("death");
	self endon("walk_done");
	for (;;)
	{
		println("proving_ground: soldier " + number + " origin " + self.origin + " distance " + distance2d(self.origin, node.origin));
		wait 1;
	}
}

report_orientdone(number)
{
	self endon("death");
	self waittill("orientdone");
	println("proving_ground: soldier " + number + " orientdone, yaw " + self.angles[1]);
}

// A goal inside the east wall's solid: no path reaches it, so the soldier
// reports "bad_path" and stays where it is.
unreachable_goal()
{
	self endon("death");
	number = self getentitynumber();
	self setgoalpos((520, 64, 0));
	println("proving_ground: soldier " + number + " setgoalpos (520, 64, 0)");
	self waittill("bad_path");
	println("proving_ground: soldier " + number + " bad_path at " + self.origin);
}

// What the soldiers perceive, only when "scr_proving_ground_ai" is 1;
// otherwise the allied rifleman goes at once, as the axis ones do. The
// threat-bias groups set who goes for whom: the axis riflemen for the
// player first, the two sides' riflemen leave each other alone. The log
// tells each axis soldier's "enemy" and "enemy_visible" notify and each
// gunshot it hears with where it last saw its enemy. Once the player walks
// off the spawn point, the spawner behind the door wall makes its two
// soldiers (a third request is refused); once the door is open, the first
// of them and the soldier at "cover_east" cross each other in the doorway.
perceive()
{
	ally = getent("ally", "targetname");
	if (getdvarint("scr_proving_ground_ai") != 1)
	{
		if (isdefined(ally))
			ally delete();
		return;
	}
	createthreatbiasgroup("pg_axis");
	createthreatbiasgroup("pg_allies");
	createthreatbiasgroup("pg_player");
	setthreatbias("pg_player", "pg_axis", 1000);
	// The smallest integer: the threatened group ignores the other.
	ignore = -2147483647 - 1;
	setthreatbias("pg_allies", "pg_axis", ignore);
	setthreatbias("pg_axis", "pg_allies", ignore);
	println("proving_ground: threat bias pg_player to pg_axis " + getthreatbias("pg_player", "pg_axis") + ", pg_allies to pg_axis " + getthreatbias("pg_allies", "pg_axis"));
	if (isdefined(ally))
	{
		ally setthreatbiasgroup("pg_allies");
		println("proving_ground: ally " + ally getentitynumber() + " team " + ally.team + " group " + ally getthreatbiasgroup());
	}
	soldiers = getentarray("soldier", "targetname");
	for (i = 0; i < soldiers.size; i++)
		soldiers[i] perceiving();
	spawner = getent("pg_spawner", "targetname");
	level waittill("connected", player);
	player setthreatbiasgroup("pg_player");
	if (!isdefined(spawner) || soldiers.size < 2)
		return;
	spawner thread report_spawned();
	// The spawner stands behind the shut door, out of the player's sight. He
	// is placed at the map's player start (0 -200) once he is in; the
	// soldiers come when he walks off it.
	start = (0, -200, 0);
	while (distance2d(player.origin, start) > 16)
		wait 0.05;
	while (distance2d(player.origin, start) < 16)
		wait 0.05;
	first = spawner dospawn();
	if (!isdefined(first))
	{
		println("proving_ground: dospawn 1 undefined");
		return;
	}
	println("proving_ground: dospawn 1 soldier " + first getentitynumber() + ", count " + spawner.count);
	first perceiving();
	// It waits north of the doorway; the next soldier comes out at the spawn
	// point once it has left it.
	first.goalradius = 16;
	first setgoalpos((0, 400, 0));
	while (distance2d(first.origin, spawner.origin) < 40)
		wait 0.05;
	second = spawner dospawn();
	if (!isdefined(second))
	{
		println("proving_ground: dospawn 2 undefined");
		return;
	}
	println("proving_ground: dospawn 2 soldier " + second getentitynumber() + ", count " + spawner.count);
	second perceiving();
	// One spawn a spawner per level time: the third waits for a later one,
	// so that it meets the spent count.
	wait 0.1;
	third = spawner dospawn();
	if (isdefined(third))
		println("proving_ground: dospawn 3 entity " + third getentitynumber());
	else
		println("proving_ground: dospawn 3 undefined, count " + spawner.count);
	level thread cross_at_the_door(soldiers[1], first);
}

// Once the door is up and its paths lead through the doorway again, the
// soldier from the south walks up to the doorway, out of sight of the
// player behind the wall; once his gunshot has been heard, it goes on
// through the doorway while the soldier waiting north of it comes south
// along the same line, so that the two meet in the doorway.
cross_at_the_door(south, north)
{
	door = getent("door", "targetname");
	door waittill("movedone");
	wait 0.05;
	if (!isdefined(south) || !isdefined(north))
		return;
	south endon("death");
	north endon("death");
	south walk_to((0, 230, 0));
	while (!isdefined(level.pg_gunshot_heard))
		wait 0.05;
	level.pg_crossed = 0;
	level.pg_fighters = [];
	level.pg_fighters[0] = south;
	level.pg_fighters[1] = north;
	south thread cross_doorway((60, 400, 0));
	north thread cross_doorway((0, 160, 0));
}

// The soldier walks to a point and returns once it stands there: a "goal"
// notify left over from its last goal does not count.
walk_to(goal)
{
	self.goalradius = 16;
	self setgoalpos(goal);
	for (;;)
	{
		self waittill("goal");
		if (distance2d(self.origin, goal) <= self.goalradius)
			return;
	}
}

// An axis soldier joins the axis group and its notifies are told.
perceiving()
{
	self setthreatbiasgroup("pg_axis");
	// The soldiers watch and hold their fire until the fight.
	self.holdfire = true;
	self thread report_enemy();
	self thread report_enemy_visible();
	self thread report_gunshots();
}

report_enemy()
{
	self endon("death");
	number = self getentitynumber();
	for (;;)
	{
		self waittill("enemy");
		if (isdefined(self.enemy))
		{
			println("proving_ground: soldier " + number + " enemy " + self.enemy.classname + " " + self.enemy getentitynumber());
			self thread report_sees_enemy(number);
		}
		else
			println("proving_ground: soldier " + number + " enemy none");
	}
}

// The first sight of a new enemy. "enemy_visible" comes only when the enemy
// goes from unseen to seen, so a soldier that already had him in view when
// it chose him sends none until it loses him: this tells it either way.
report_sees_enemy(number)
{
	self endon("death");
	self endon("enemy");
	while (isdefined(self.enemy) && !self cansee(self.enemy))
		wait 0.05;
	if (isdefined(self.enemy))
		println("proving_ground: soldier " + number + " sees its enemy at " + self.enemy.origin);
}

report_enemy_visible()
{
	self endon("death");
	number = self getentitynumber();
	for (;;)
	{
		self waittill("enemy_visible");
		println("proving_ground: soldier " + number + " enemy_visible at " + self.enemy.origin + ", lastenemysightpos " + self.lastenemysightpos);
	}
}

// A gunshot the soldier hears: where it was fired and where the soldier last
// saw its enemy (undefined before any sighting).
report_gunshots()
{
	self endon("death");
	number = self getentitynumber();
	self addaieventlistener("gunshot");
	for (;;)
	{
		self waittill("gunshot", position, shooter);
		who = "nobody";
		if (isdefined(shooter))
			who = shooter.classname;
		seen = "undefined";
		if (isdefined(self.lastenemysightpos))
			seen = "" + self.lastenemysightpos;
		enemy = "none";
		if (isdefined(self.enemy))
			enemy = self.enemy.classname;
		println("proving_ground: soldier " + number + " heard a gunshot at " + position + " from " + who + ", enemy " + enemy + ", lastenemysightpos " + seen);
		level.pg_gunshot_heard = true;
	}
}

// Each soldier the spawner makes, as its "spawned" notify tells it.
report_spawned()
{
	for (;;)
	{
		self waittill("spawned", soldier);
		println("proving_ground: pg_spawner spawned soldier " + soldier getentitynumber() + " team " + soldier.team);
	}
}

// The soldier walks to a goal on the other side of the door wall: the log
// tells where it passes the doorway and where it stands at the goal.
cross_doorway(goal)
{
	self endon("death");
	number = self getentitynumber();
	println("proving_ground: soldier " + number + " crosses to " + goal + " from " + self.origin);
	self thread report_doorway(number);
	self walk_to(goal);
	println("proving_ground: soldier " + number + " crossed, goal at " + self.origin + ", distance " + distance2d(self.origin, goal));
	level.pg_crossed++;
	if (level.pg_crossed == 2)
		level notify("pg_crossed");
}

report_doorway(number)
{
	self endon("death");
	north = self.origin[1] > 300;
	while ((self.origin[1] > 300) == north)
		wait 0.05;
	direction = "north";
	if (north)
		direction = "south";
	println("proving_ground: soldier " + number + " in the doorway going " + direction + " at " + self.origin);
}

// The fight, once both soldiers have crossed the doorway (only when
// "scr_proving_ground_ai" is 1): the body of the soldier killed at the start
// goes (clearallcorpses), the two soldiers stop holding their fire
// and, their goal widened to the room south of the door wall, their combat
// script takes the cover nodes that cover them from the player. The player
// (given health for a long fight) comes back through the doorway and fires.
// The log tells each soldier's shots, its grenade and where it explodes, the
// player's hits on the soldiers with the script each is in, the death of one
// and then how many bodies lie in the level.
fight()
{
	if (getdvarint("scr_proving_ground_ai") != 1)
		return;
	level waittill("pg_crossed");
	fighters = level.pg_fighters;
	player = getplayers()[0];
	clearallcorpses();
	player.maxhealth = 1000;
	player.health = 1000;
	// Every soldier's shot with a clear line hits him: the few shots of the
	// fight would otherwise each hit by chance (his sideways speed and the
	// part of him a soldier sees cut the chance to a tenth or less), and a
	// run could end with none.
	player.attackeraccuracy = 1000;
	println("proving_ground: fight, bodies " + count_bodies() + ", player health " + player.health);
	// The soldier south of the wall goes first: it takes the nearer node.
	for (i = fighters.size - 1; i >= 0; i--)
	{
		f = fighters[i];
		if (!isdefined(f))
			continue;
		f.health = 150;
		f.accuracy = 1;
		f.grenadeweapon = "fraggrenade";
		f.grenadeammo = 1;
		f.goalradius = 400;
		f setgoalpos((80, 80, 0));
		f.holdfire = false;
		f thread report_fighter();
		wait 0.1;
	}
}

report_fighter()
{
	number = self getentitynumber();
	self thread report_shots(number);
	self thread report_cover(number);
	self thread report_grenade(number);
	self thread report_hits(number);
	self waittill("death");
	println("proving_ground: soldier " + number + " died");
	// The body lies once the death script has ended.
	while (count_bodies() == 0)
		wait 0.05;
	println("proving_ground: corpse count " + count_bodies());
}

report_shots(number)
{
	self endon("death");
	for (;;)
	{
		self waittill("fired", target);
		println("proving_ground: soldier " + number + " fires at " + target.classname + " from " + self.a_script + " at " + self.origin);
	}
}

// Each cover node the soldier takes (the node its sentient claims) and the
// script it fights from there.
report_cover(number)
{
	self endon("death");
	last = undefined;
	for (;;)
	{
		wait 0.05;
		node = self.node;
		if (!isdefined(node) || (isdefined(last) && node == last) || !is_cover_type(node.type))
			continue;
		last = node;
		println("proving_ground: soldier " + number + " takes cover at " + node.targetname + " (" + node.type + ")");
		self thread report_in_cover(number, node);
	}
}

report_in_cover(number, node)
{
	self endon("death");
	while (isdefined(self.node) && self.node == node && !issubstr(self.a_script, "cover_"))
		wait 0.05;
	if (isdefined(self.node) && self.node == node)
		println("proving_ground: soldier " + number + " in cover at " + node.targetname + ", script " + self.a_script);
}

report_grenade(number)
{
	self endon("death");
	self thread keep_last_grenade();
	self waittill("grenade_fire", grenade, weapon);
	level notify("pg_grenade_thrown");
	println("proving_ground: soldier " + number + " throws a " + weapon + " at player from " + grenade.origin);
	grenade waittill("explode", position);
	println("proving_ground: " + weapon + " explode at " + position);
}

// The fight has one grenade: once a soldier has thrown, the other keeps its
// own. A second blast beside the player, while he fires with a fixed aim at
// the soldier he hit, would push him aside and take his next shots off it.
keep_last_grenade()
{
	self endon("death");
	level waittill("pg_grenade_thrown");
	self.grenadeammo = 0;
}

// The player's hits: the damage, the health left and, a moment later, the
// script the hit put the soldier in ("pain" while it lives).
report_hits(number)
{
	self endon("death");
	for (;;)
	{
		self waittill("damage", amount, attacker);
		if (!isdefined(attacker) || !isplayer(attacker))
			continue;
		println("proving_ground: soldier " + number + " hit by player, damage " + amount + ", health " + self.health);
		wait 0.1;
		println("proving_ground: soldier " + number + " script " + self.a_script);
	}
}

// The soldiers' bodies in the level: the entities of the axis class that are
// neither actors nor the spawner.
count_bodies()
{
	spawner = getent("pg_spawner", "targetname");
	ents = getentarray("actor_axis_soldier", "classname");
	bodies = 0;
	for (i = 0; i < ents.size; i++)
	{
		if (!isai(ents[i]) && (!isdefined(spawner) || ents[i] != spawner))
			bodies++;
	}
	return bodies;
}

// The turret run, only when the dvar "scr_proving_ground_turret" is 1 (on the
// command line: +set scr_proving_ground_turret 1); otherwise the two guns and
// their gunner go at once, lowest entity first, so that the level runs as
// it did without them and later entities keep their numbers. Both guns start
// "manual". The axis gunner, made by his spawner, mans the gun north of the spawn point; once he
// owns it, it fires bursts at the player, who takes the other gun and
// shoots back. The log tells each gun's owner and firing-state changes.
turrets()
{
	gun = getent("pg_turret_gunner", "targetname");
	mine = getent("pg_turret_player", "targetname");
	spawner = getent("gunner_spawner", "targetname");
	if (getdvarint("scr_proving_ground_turret") != 1)
	{
		if (isdefined(gun))
			gun delete();
		if (isdefined(mine))
			mine delete();
		if (isdefined(spawner))
			spawner delete();
		return;
	}
	if (!isdefined(gun) || !isdefined(mine) || !isdefined(spawner))
	{
		println("proving_ground: no turrets");
		return;
	}
	gun setmode("manual");
	mine setmode("manual");
	gun setturretteam("axis");
	mine setturretteam("allies");
	node = getnode("pg_turret_node", "targetname");
	if (isdefined(node))
		setturretnode(node, gun);
	gun thread report_turret("pg_turret_gunner");
	mine thread report_turret("pg_turret_player");
	level waittill("connected", player);
	wait 0.5;
	// A long exchange of fire: the gun's bursts must not end it.
	player.maxhealth = 5000;
	player.health = 5000;
	println("proving_ground: turrets, player health " + player.health);
	// Made where the player sees the spawner: forcespawn.
	gunner = spawner forcespawn();
	if (!isdefined(gunner))
	{
		println("proving_ground: no gunner");
		return;
	}
	gunner thread report_gunner_hits();
	println("proving_ground: gunner " + gunner getentitynumber() + " useturret " + gunner useturret(gun));
	gun turret_bursts(gunner, player, 8);
}

// Once the gunner owns the gun it aims at the player and fires the bursts,
// each while the gunner is still on it; then it stops.
turret_bursts(gunner, player, count)
{
	while (isdefined(gunner) && !turret_owned_by(gunner))
		wait 0.05;
	if (!isdefined(gunner))
		return;
	self settargetentity(player);
	bursts = 0;
	while (bursts < count && turret_owned_by(gunner))
	{
		self startfiring();
		turret_hold(gunner, 0.5);
		self stopfiring();
		bursts++;
		turret_hold(gunner, 1);
	}
	self cleartargetentity();
	println("proving_ground: pg_turret_gunner bursts done, " + bursts);
}

// Waits the time, or until the user no longer owns the gun.
turret_hold(user, time)
{
	for (t = 0; t < time && turret_owned_by(user); t += 0.05)
		wait 0.05;
}

// The player's hits on the gunner.
report_gunner_hits()
{
	self endon("death");
	number = self getentitynumber();
	for (;;)
	{
		self waittill("damage", amount, attacker);
		if (isdefined(attacker) && isplayer(attacker))
			println("proving_ground: gunner " + number + " hit by player, damage " + amount + ", health " + self.health);
	}
}

turret_owned_by(user)
{
	owner = self getturretowner();
	return isdefined(owner) && isdefined(user) && owner == user;
}

// A line for each change of the gun's owner and of its firing state.
report_turret(name)
{
	self thread report_turret_state(name);
	self endon("death");
	for (;;)
	{
		self waittill("turretownerchange");
		owner = self getturretowner();
		if (isdefined(owner))
			println("proving_ground: " + name + " turretownerchange, owner " + owner.classname + " " + owner getentitynumber());
		else
			println("proving_ground: " + name + " turretownerchange, no owner");
	}
}

report_turret_state(name)
{
	self endon("death");
	for (;;)
	{
		self waittill("turretstatechange");
		println("proving_ground: " + name + " turretstatechange, firing " + self isfiringturret());
	}
}

// The react run, only when "scr_proving_ground_ai" is 2: the two axis
// riflemen stay (holding their fire, given health for the blasts) and the
// player, given frag grenades, throws one beside them. The log tells each
// soldier's "grenade danger" notify and the scripts of the grenade state
// (the throw-back or the crouch), where the grenade bounces and explodes;
// then the level lays a bad place over the cover node a soldier stands at,
// and the soldier leaves it and jumps down the ledge by the east wall.
react()
{
	dogs = getentarray("dog", "targetname");
	if (getdvarint("scr_proving_ground_ai") != 2)
	{
		for (i = 0; i < dogs.size; i++)
			dogs[i] delete();
		return;
	}
	// The dog leaves the player alone until the soldiers are done.
	createthreatbiasgroup("pg_dog");
	createthreatbiasgroup("pg_player");
	ignore = -2147483647 - 1;
	setthreatbias("pg_player", "pg_dog", ignore);
	for (i = 0; i < dogs.size; i++)
		dogs[i] setthreatbiasgroup("pg_dog");
	soldiers = getentarray("soldier", "targetname");
	for (i = 0; i < soldiers.size; i++)
	{
		s = soldiers[i];
		s.holdfire = true;
		s.health = 1000;
		// The throw-back's arc is solved for the soldier's grenade weapon.
		s.grenadeweapon = "fraggrenade";
		// Every grenade and every bad place is noticed: the run stays the same.
		s.grenadeawareness = 1;
		s.badplaceawareness = 1;
		s thread report_reaction(s getentitynumber());
	}
	level waittill("connected", player);
	player setthreatbiasgroup("pg_player");
	wait 0.5;
	player.maxhealth = 1000;
	player.health = 1000;
	player giveweapon("fraggrenade");
	println("proving_ground: react, fraggrenade " + player getweaponammoclip("fraggrenade") + ", player health " + player.health);
	player waittill("grenade_fire", grenade, weapon);
	println("proving_ground: grenade_fire " + weapon + " from " + grenade.origin);
	grenade thread report_bounces(weapon);
	grenade waittill("explode", position);
	println("proving_ground: " + weapon + " explode at " + position);
	level notify("pg_reacted");
	wait 1;
	for (i = 0; i < soldiers.size; i++)
	{
		if (isdefined(soldiers[i]))
		{
			soldiers[i] flee_bad_place("cover_east", 64);
			soldiers[i] thread jump_down_ledge();
			break;
		}
	}
	for (i = 0; i < dogs.size; i++)
		dogs[i] thread dog_attack(player);
	setthreatbias("pg_player", "pg_dog", 1000);
}

// The dog runs at the player once it may go for him: the log tells the
// fields its "init" script set, its enemy, the distance it starts from, and
// its bites with the player's health; then the level takes it over for a
// moment and kills it.
dog_attack(player)
{
	self endon("death");
	number = self getentitynumber();
	// What the dog's "init" script set up.
	println("proving_ground: dog " + number + " a_dog " + self.a_dog + " idle " + isdefined(self.a_idle) + " run " + isdefined(self.a_run) + " death " + isdefined(self.a_death));
	// A dog goes for an enemy only inside its goal: this one takes in the room.
	self.goalradius = 1024;
	self waittill("enemy");
	println("proving_ground: dog " + number + " enemy " + self.enemy.classname + ", distance " + distance2d(self.origin, player.origin));
	self thread report_dog_run(number, player);
	for (bites = 0; bites < 2; bites++)
	{
		self waittill("dog_attack", hit);
		struck = "nothing";
		if (isdefined(hit))
			struck = hit.classname;
		println("proving_ground: dog " + number + " attacks from " + self.origin + ", distance " + distance2d(self.origin, player.origin) + ", hit " + struck + ", player health " + player.health);
	}
	// The bite's notify comes from inside the dog's combat script, which the
	// scripted idle kills: the take-over waits for the next frame.
	wait 0.05;
	self dog_scripted_idle(number);
	level thread dog_killed(self, number);
}

// The dog's run, each half second until its first bite.
report_dog_run(number, player)
{
	self endon("death");
	self endon("dog_attack");
	for (;;)
	{
		println("proving_ground: dog " + number + " at " + self.origin + ", distance " + distance2d(self.origin, player.origin) + ", script " + self.a_script);
		wait 0.5;
	}
}

// The soldier's grenade reaction: the "grenade danger" notify of an enemy's
// grenade, then each script the grenade state plays, until the grenade has
// gone off.
report_reaction(number)
{
	self endon("death");
	self waittill("grenade danger", grenade);
	println("proving_ground: soldier " + number + " grenade danger at " + self.origin + ", grenade at " + grenade.origin);
	level endon("pg_reacted");
	last = "";
	for (;;)
	{
		if (self.a_script != last && issubstr(self.a_script, "grenade_"))
			println("proving_ground: soldier " + number + " script " + self.a_script + " at " + self.origin);
		last = self.a_script;
		wait 0.05;
	}
}

// The soldier walks to a cover node; once it stands there the level lays a
// bad place of the radius over the node, for the axis, and the soldier flees
// it: the log tells its distance to the node when it has left.
flee_bad_place(name, radius)
{
	self endon("death");
	node = getnode(name, "targetname");
	number = self getentitynumber();
	self.goalradius = 8;
	self setgoalnode(node);
	self waittill("goal");
	println("proving_ground: soldier " + number + " at " + name + ", distance " + distance2d(self.origin, node.origin));
	badplace_cylinder("pg_cover", 0, node.origin, radius, 72, "axis");
	println("proving_ground: badplace_cylinder pg_cover at " + node.origin + ", radius " + radius);
	// Its goal stays at the node; the flee takes it out of the bad place.
	for (i = 0; i < 100 && distance2d(self.origin, node.origin) <= radius; i++)
		wait 0.05;
	wait 1;
	println("proving_ground: soldier " + number + " left the bad place, distance " + distance2d(self.origin, node.origin) + ", radius " + radius);
	badplace_delete("pg_cover");
}

// The vehicle loop round the room: its node count and each node's speed in
// units per second, in one line.
vehicle_loop()
{
	nodes = getvehiclenodearray("vehicle_loop", "script_noteworthy");
	line = "proving_ground: vehicle loop " + nodes.size + " nodes, speeds";
	for (i = 0; i < nodes.size; i++)
		line = line + " " + int(nodes[i].speed);
	println(line);
}

// The soldier walks up the slope onto the ledge by the east wall, then is
// sent to the node below its edge: the path crosses the negotiation link,
// whose traversal script ("ledge_drop") takes it down. The log tells where
// it stands on the ledge and where it lands.
jump_down_ledge()
{
	self endon("death");
	number = self getentitynumber();
	top = getnode("ledge_top", "targetname");
	foot = getnode("ledge_foot", "targetname");
	self.goalradius = 16;
	self setgoalnode(top);
	self waittill("goal");
	println("proving_ground: soldier " + number + " on the ledge at " + self.origin);
	self setgoalnode(foot);
	// The goal is reached in the fall, above the node: the landing follows.
	self waittill("goal");
	for (i = 0; i < 40 && self.origin[2] > foot.origin[2] + 1; i++)
		wait 0.05;
	println("proving_ground: soldier " + number + " jumped down the ledge to " + self.origin + ", distance " + distance2d(self.origin, foot.origin));
}

#using_animtree("dog");

// Once it has bitten, the level takes the dog over for a scripted idle and
// gives it back: the log tells the script it runs in each.
dog_scripted_idle(number)
{
	self animscripted("pg_dog_scripted", self.origin, self.angles, %dog_idle);
	wait 0.2;
	println("proving_ground: dog " + number + " animscripted, script " + self.a_script);
	self stopanimscripted();
	wait 0.2;
	println("proving_ground: dog " + number + " stopanimscripted, script " + self.a_script);
}

// Then the level kills the dog: its death script plays the death animation
// once, and when it has ended the body is handed on.
dog_killed(dog, number)
{
	killed = gettime();
	dog dodamage(dog.health + 1, dog.origin);
	// The death state starts at the dog's next think.
	wait 0.1;
	if (isdefined(dog))
		println("proving_ground: dog " + number + " killed, script " + dog.a_script);
	while (isdefined(dog))
		wait 0.05;
	println("proving_ground: dog " + number + " body handed on " + (gettime() - killed) + " ms after the kill");
}

// The level's vehicles: the map's two jeeps and helicopter, and a tank type
// loaded for scripts to spawn.
vehicles()
{
	precachevehicle("tank");
	println("proving_ground: vehicles " + getnumvehicles());
}

// The scripted vehicles' run, only when the dvar "scr_proving_ground_vehicles"
// is 1 (on the command line: +set scr_proving_ground_vehicles 1): the second
// jeep drives the node loop round the room, and the helicopter flies to a
// goal above the ramp and hovers there while its turret tracks the player.
scripted_vehicles()
{
	if (getdvarint("scr_proving_ground_vehicles") != 1)
		return;
	jeeps = getentarray("pg_jeep", "targetname");
	heli = getent("pg_helicopter", "targetname");
	if (jeeps.size < 2 || !isdefined(heli))
	{
		println("proving_ground: no scripted vehicles");
		return;
	}
	level waittill("connected", player);
	wait 0.5;
	// Out of the loop's way (it passes the spawn point), west of the ramp.
	player setorigin((0, 0, 0));
	jeeps[1] thread drive_loop(2);
	heli thread fly_to_ramp(player);
}

// The jeep on the loop: a wait node half-way round (the south-east corner),
// told each lap; after the laps it stops and the end is told.
drive_loop(laps)
{
	start = getvehiclenode("veh_loop_0", "targetname");
	wait_node = getvehiclenode("veh_loop_4", "targetname");
	number = self getentitynumber();
	self attachpath(start);
	self setwaitnode(wait_node);
	self setspeed(20, 10);
	self startpath();
	println("proving_ground: pg_jeep " + number + " on the loop at " + self.origin);
	for (lap = 1; lap <= laps; lap++)
	{
		self waittill("reached_wait_node");
		println("proving_ground: pg_jeep " + number + " reached_wait_node, lap " + lap + ", at " + self.origin);
		// The notify comes each step while the path position lies on the wait
		// node's segment: the next lap's is awaited once the jeep is in the
		// north half of the room.
		while (self.origin[1] < 0)
			wait 0.05;
	}
	self setspeed(0, 10);
	while (self getspeed() > 0)
		wait 0.05;
	println("proving_ground: pg_jeep " + number + " loop end, stopped at " + self.origin);
}

// The helicopter flies to a goal over the ramp, hovers there and aims its
// nose gun at the player. Flight to a goal keeps the helicopter's altitude (it moves in the
// horizontal plane alone), so the goal over the ramp is at its own height.
fly_to_ramp(player)
{
	number = self getentitynumber();
	// A turret answers only on a vehicle with health.
	self.health = 1000;
	goal = (128, 0, self.origin[2]);
	self setspeed(30, 15);
	// A hover radius of 0: it stops on the goal and hovers there still.
	self sethoverparams(0);
	self setvehgoalpos(goal, true);
	println("proving_ground: pg_helicopter " + number + " flying from " + self.origin + " to " + goal);
	self waittill("goal");
	println("proving_ground: pg_helicopter " + number + " goal, at " + self.origin + ", distance " + distance(self.origin, goal));
	self setturrettargetent(player);
	self waittill("turret_on_target");
	println("proving_ground: pg_helicopter " + number + " turret_on_target, player at " + player.origin);
	wait 2;
	println("proving_ground: pg_helicopter " + number + " hovering at " + self.origin + ", distance " + distance(self.origin, goal));
}

// The jeep run, only when the dvar "scr_proving_ground_jeep" is 1 (on the
// command line: +set scr_proving_ground_jeep 1): the log tells the player
// getting into a vehicle and out of it, with the seat and where the vehicle
// stands; the loopback feed tells the vehicle's origin each second meanwhile.
jeep()
{
	if (getdvarint("scr_proving_ground_jeep") != 1)
		return;
	level waittill("connected", player);
	player thread report_ride("enter_vehicle");
	player thread report_ride("exit_vehicle");
	player thread report_highest();
}

// Where the vehicle the player rides stood highest and where it last stood
// over the ramp (the feed's once a second would miss its top), told when he
// gets out.
report_highest()
{
	self endon("disconnect");
	for (;;)
	{
		self waittill("enter_vehicle", seat, vehicle);
		self thread track_highest(vehicle);
		self waittill("exit_vehicle");
		line = "proving_ground: " + vehicle.targetname + " " + vehicle getentitynumber() + " stood highest at " + self.highest;
		if (isdefined(self.ramp_end))
			line = line + ", last on the ramp at " + self.ramp_end;
		println(line);
	}
}

// The ramp rises east from x 64 to its end at x 192 (y -64 to 64).
track_highest(vehicle)
{
	self endon("exit_vehicle");
	vehicle endon("death");
	self.highest = vehicle.origin;
	self.ramp_end = undefined;
	for (;;)
	{
		o = vehicle.origin;
		if (o[2] > self.highest[2])
			self.highest = o;
		if (o[0] > 64 && o[0] <= 192 && o[1] > -64 && o[1] < 64)
			self.ramp_end = o;
		wait 0.05;
	}
}

// The physics jeep run, only when the dvar "scr_proving_ground_jeep_physics"
// is 1; otherwise the physics jeep goes at once, so that the other runs keep
// their vehicles as they were. The log tells the ride as in the jeep run; the
// loopback feed tells the jeep's origin, its wheels on the ground and its up
// axis each second.
jeep_physics()
{
	jeep = getent("pg_jeep_physics", "targetname");
	if (getdvarint("scr_proving_ground_jeep_physics") != 1)
	{
		if (isdefined(jeep))
			jeep delete();
		return;
	}
	if (!isdefined(jeep))
	{
		println("proving_ground: no physics jeep");
		return;
	}
	level waittill("connected", player);
	player thread report_ride("enter_vehicle");
	player thread report_ride("exit_vehicle");
	player thread report_highest();
}

report_ride(note)
{
	self endon("disconnect");
	for (;;)
	{
		self waittill(note, seat, vehicle);
		println("proving_ground: " + note + " " + vehicle.targetname + " " + vehicle getentitynumber() + ", seat " + seat + ", vehicle at " + vehicle.origin + ", player at " + self.origin);
	}
}

// The cart run, only when the dvar "scr_proving_ground_cart" is 1 (on the
// command line: +set scr_proving_ground_cart 1); otherwise the cart goes at
// once, after the turrets, so that the level runs as it did without it and
// later entities keep their numbers. The cart (destructible "cart") stands
// in the south strip with its door facing north; the player, put north of
// it, shoots the door off, breaks both treads with a frag grenade, fires a
// guided rocket locked on a cart body that moves across the room, and
// the script fires a drifting rocket past a repulsor. The log tells each
// piece that breaks, the mover's hit and how close the drifting rocket came.
cart()
{
	cart = getent("pg_cart", "targetname");
	mover = getent("pg_cart_mover", "targetname");
	if (getdvarint("scr_proving_ground_cart") != 1)
	{
		if (isdefined(cart))
			cart delete();
		if (isdefined(mover))
			mover delete();
		return;
	}
	if (!isdefined(cart) || !isdefined(mover))
	{
		println("proving_ground: no cart");
		return;
	}
	cart setcandamage(true);
	level.cart_broken = [];
	cart thread watch_cart_break("door_dented");
	cart thread watch_cart_break("door_off");
	cart thread watch_cart_break("left_tread_off");
	cart thread watch_cart_break("right_tread_off");
	level waittill("connected", player);
	wait 0.5;
	// His own grenade goes off in front of him.
	player.maxhealth = 5000;
	player.health = 5000;
	player setorigin((240, -200, 0));
	player giveweapon("fraggrenade");
	player giveweapon("guidedrocket");
	println("proving_ground: cart " + cart getentitynumber() + ", health " + cart.health + ", player at " + player.origin);
	while (!isdefined(level.cart_broken["left_tread_off"]) || !isdefined(level.cart_broken["right_tread_off"]))
		wait 0.05;

	// The second cart body moved west to east across the room north of the
	// ramp, the player's lock on it, then his guided rocket.
	mover setcandamage(true);
	mover.health = 1000;
	mover moveto((200, 100, 8), 6);
	// Rockets fly through script models: the guided one aims a little
	// under the body's feet, so that it strikes the floor at the body and its
	// blast hits it.
	target_set(mover, (0, 0, -13));
	player weaponlockfinalize(mover);
	player switchtoweapon("guidedrocket");
	println("proving_ground: weaponlockfinalize on the mover " + mover getentitynumber());
	player thread report_rocket_fire();
	mover waittill("damage", amount, attacker, direction, point, mod);
	println("proving_ground: guided rocket hit the mover at " + mover.origin + ", " + mod + " from " + attacker.classname);
	player weaponlockfree();
	wait 1;

	// A drifting rocket along y -100 high in the room, past a repulsor 20
	// units north of its line: without it the rocket would pass 20 away.
	where = (0, -80, 200);
	repulsor = missile_createrepulsororigin(where, 12000, 1000);
	magicbullet("driftrocket", (-480, -100, 200), (480, -100, 200));
	wait 0.05;
	rockets = getentarray("rocket", "classname");
	if (rockets.size == 0)
	{
		println("proving_ground: no drifting rocket");
		return;
	}
	rocket = rockets[0];
	closest = distance(rocket.origin, where);
	while (isdefined(rocket))
	{
		d = distance(rocket.origin, where);
		if (d < closest)
			closest = d;
		wait 0.05;
	}
	missile_deleteattractor(repulsor);
	println("proving_ground: drifting rocket past the repulsor, closest " + closest);
}

// A piece of the cart that breaks: the break notify of the state it leaves
// (several can come in one frame, so each has its own watcher), then the
// cart's health.
watch_cart_break(what)
{
	self endon("death");
	self waittillmatch("broken", what);
	println("proving_ground: cart broken " + what + ", health " + self.health);
	level.cart_broken[what] = true;
}

// The player's shots with the guided rocket launcher.
report_rocket_fire()
{
	self endon("disconnect");
	self waittill("projectile_impact", weapon, position, radius);
	println("proving_ground: projectile_impact " + weapon + " at " + position);
}

