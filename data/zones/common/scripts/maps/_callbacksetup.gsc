// The code callbacks: the functions the engine starts by itself on level and
// player events. Every one of them must be here.

CodeCallback_SaveRestored()
{
	level notify("save_restored");
}

CodeCallback_StartGameType()
{
}

CodeCallback_PlayerConnect()
{
	println("player connected");
	self waittill("begin");
	level notify("connected", self);
}

CodeCallback_PlayerDisconnect()
{
	self notify("disconnect");
}

CodeCallback_PlayerDamage(eInflictor, eAttacker, iDamage, iDFlags, sMeansOfDeath, sWeapon, vPoint, vDir, sHitLoc, iModelIndex, iTimeOffset)
{
	// Each hit with the health it finds (developer builds: println).
	println("player damage " + iDamage + " " + sMeansOfDeath + " " + sHitLoc + ", health " + self.health);
	self finishplayerdamage(eInflictor, eAttacker, iDamage, iDFlags, sMeansOfDeath, sWeapon, vPoint, vDir, sHitLoc, iModelIndex, iTimeOffset);
}

CodeCallback_PlayerKilled(eInflictor, eAttacker, iDamage, sMeansOfDeath, sWeapon, vDir, sHitLoc, iTimeOffset, iDeathAnimDuration)
{
	level notify("player_killed", self);
}

CodeCallback_PlayerRevive()
{
	self notify("revived");
}

CodeCallback_PlayerLastStand(eInflictor, eAttacker, iDamage, sMeansOfDeath, sWeapon, vDir, sHitLoc, iTimeOffset, iDeathAnimDuration)
{
	self notify("last_stand");
}

CodeCallback_LevelNotify(notifyName, param)
{
	level notify(notifyName, param);
}

CodeCallback_DisconnectedDuringLoad(name)
{
	level notify("disconnected_during_load", name);
}
