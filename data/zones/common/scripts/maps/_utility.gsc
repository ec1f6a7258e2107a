// Helpers every level script includes: flags that threads wait for, and
// delayed threads.

flag_init(name)
{
	level.flag[name] = false;
}

flag_set(name)
{
	level.flag[name] = true;
	level notify(name);
}

flag_clear(name)
{
	level.flag[name] = false;
}

flag_wait(name)
{
	while (!level.flag[name])
		level waittill(name);
}

delay_thread(timer, func)
{
	self endon("death");
	wait(timer);
	self thread [[func]]();
}
