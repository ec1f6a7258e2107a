// The proving ground: the default game's test level. Its main reports each
// step, so that a run's log shows the level script going.
#include maps\_utility;

main()
{
	maps\_load::main();
	println("proving_ground: main");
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
