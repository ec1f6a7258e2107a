// The start of every level: the level's shared state, then the flag that
// tells the level script that loading is over.
#include maps\_utility;

main()
{
	level.flag = [];
	flag_init("load_done");
	level.script_started = true;
	level thread delay_thread(0.05, ::finish_load);
}

finish_load()
{
	flag_set("load_done");
}
