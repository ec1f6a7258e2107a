// The dog of the default game: an axis hound that runs at its enemy and
// bites. The level start runs precache once for the type, spawner on each of
// its spawners and main on each dog.
#using_animtree("dog");

main()
{
	self setmodel("dog");
	self.team = "axis";
	// A dog plays its own tree, which it may take once it is a dog.
	self.type = "dog";
	self useanimtree(#animtree);
	self.health = 100;
	self.goalradius = 64;
	// It bites from a spot this far from its enemy.
	self.meleeattackdist = 40;
	// The goal around that spot still holds the enemy, so that the dog keeps
	// its spot from one think to the next.
	self.pathenemyfightdist = 64;
	self.grenadeammo = 0;
	if (getdvarint("scr_proving_ground_ai") == 2)
		println("aitype dog: main, entity " + self getentitynumber() + " type " + self.type);
}

precache()
{
	precachemodel("dog");
}

spawner()
{
}
