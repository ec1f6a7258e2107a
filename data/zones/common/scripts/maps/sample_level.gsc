// The sample level: a short scripted sequence after loading.
#include maps\_utility;

main()
{
	maps\_load::main();
	level.difficulty = 1;
	switch (level.difficulty)
	{
	case 0:
		level.pace = 0.5;
		break;
	case 1:
		level.pace = 1;
		break;
	default:
		level.pace = 2;
		break;
	}
	level thread intro();
}

intro()
{
	level endon("skip_intro");
	flag_wait("load_done");
	for (i = 0; i < 3; i++)
		wait(level.pace);
	level notify("intro_done");

	/#
	level.debug_intro = true;
	#/
}
