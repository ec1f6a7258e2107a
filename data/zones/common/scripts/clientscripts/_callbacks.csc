// Callbacks of the client instance: each passes the event on as a
// notification of the level.

statechange(clientNum, system, newState)
{
	level notify("state_change", clientNum, system, newState);
}

maprestart()
{
	level notify("map_restart");
}

localclientconnect(clientNum)
{
	level notify("connected", clientNum);
}

localclientdisconnect(clientNum)
{
	level notify("disconnected", clientNum);
}

entityspawned(localClientNum, type)
{
	self notify("spawned", localClientNum, type);
}

scriptmodelspawned(localClientNum, type)
{
	self notify("model_spawned", localClientNum, type);
}

callback_activate_exploder(num)
{
	level notify("exploder_on", num);
}

callback_deactivate_exploder(num)
{
	level notify("exploder_off", num);
}

level_notify(name, param1, param2)
{
	level notify(name, param1, param2);
}

sound_notify(clientNum, entity, note)
{
	entity notify(note, clientNum);
}
