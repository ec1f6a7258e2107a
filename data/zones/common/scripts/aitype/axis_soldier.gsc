// The axis rifleman of the default game. The level start runs precache once
// for the type, spawner on each of its spawners and main on each soldier.

main()
{
	self setmodel("defaultactor");
	self.team = "axis";
	self.weapon = "boltrifle";
	self.health = 100;
	self.accuracy = 0.2;
	self.goalradius = 64;
	self.grenadeammo = 0;
	if (getdvarint("scr_proving_ground_ai") == 1)
		println("aitype axis_soldier: main, entity " + self getentitynumber());
}

precache()
{
	precachemodel("defaultactor");
	precacheitem("boltrifle");
}

spawner()
{
}
