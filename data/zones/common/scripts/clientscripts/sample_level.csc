// The sample level's client script.
#include clientscripts\_footsteps;

main()
{
	level.client_started = true;
	level thread wait_for_intro();
}

wait_for_intro()
{
	level waittill("intro_done");
	level.client_intro_done = true;
}
