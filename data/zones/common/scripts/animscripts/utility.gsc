// Shared by the animation scripts: which script an actor runs, the end of
// its work, and the wait of a script that runs until the code kills it (the
// code sends "killanimscript" to the old script before it starts another),
// and the fight of the combat and cover scripts.
#using_animtree("generic_human");

begin_script(name)
{
	self.a_script = name;
	self.a_script_start = true;
}

end_script()
{
	self.a_script_start = false;
}

// Until "killanimscript" ends the calling script.
hold()
{
	end_script();
	for (;;)
		wait 1;
}

// Whether the actor fights its enemy now. A level holds a soldier's fire by
// setting its field "holdfire": then the combat and cover scripts only watch.
may_fight()
{
	if (isdefined(self.holdfire) && self.holdfire)
		return false;
	return isdefined(self.enemy);
}

// Where the actor aims at a target: a sentient's eye, else the middle of
// an entity target (which has no eye).
aim_point(target)
{
	if (isai(target) || isplayer(target))
		return target geteye();
	return target.origin + (0, 0, 32);
}

// One shot at the enemy, only while the actor sees him and the line from
// its muzzle to his eye is clear: the fire animation lets the rifle go at
// its "fire" note, then the aim comes back. True when it fired.
shoot_at_enemy(aimanim, fireanim)
{
	if (!self cansee(self.enemy))
		return false;
	if (!self canshoot(aim_point(self.enemy)))
		return false;
	self updateplayersightaccuracy();
	self setflaggedanimknobrestart("fireanim", fireanim, 1, 0.1, 1);
	self waittillmatch("fireanim", "fire");
	if (!isdefined(self.enemy))
		return false;
	// The level hears of each shot.
	self notify("fired", self.enemy);
	self shoot();
	self waittillmatch("fireanim", "end");
	self setanimknob(aimanim, 1, 0.1, 1);
	return true;
}

// A grenade at the enemy when the actor has one and the throw check finds an
// arc to him (over a grenade hint when the straight line is blocked): it
// leaves the hand at the throw animation's "grenade_throw" note. True when
// it was thrown.
throw_at_enemy(aimanim)
{
	if (self.grenadeammo <= 0)
		return false;
	velocity = self checkgrenadethrow((0, 0, 64), "min energy", 0);
	if (!isdefined(velocity))
		return false;
	self setflaggedanimknobrestart("throwanim", %grenade_throw, 1, 0.1, 1);
	self waittillmatch("throwanim", "grenade_throw");
	self throwgrenade();
	self waittillmatch("throwanim", "end");
	self setanimknob(aimanim, 1, 0.1, 1);
	return true;
}

// Takes the best cover node the search finds against the enemy, when it is
// another than the one the actor holds: the code walks it there. True when a
// node was taken.
take_cover()
{
	self findcovernode();
	for (;;)
	{
		node = self getcovernode();
		if (!isdefined(node))
			return false;
		if (isdefined(self.node) && node == self.node)
			return false;
		if (self usecovernode(node))
			return true;
	}
}

// The fight from where the actor stands: a shot whenever it has its enemy
// in view and a clear line, a grenade when it has lost him for a while, and
// when it may move (it is no cover script at its node), a move to cover.
// Runs until "killanimscript".
fight(aimanim, fireanim, incover)
{
	self setanimknob(%combat, 1, 0.2, 1);
	self setanimknob(aimanim, 1, 0.2, 1);
	unseen = 0;
	for (;;)
	{
		if (!may_fight())
		{
			wait 0.05;
			continue;
		}
		if (!incover && unseen % 20 == 0 && take_cover())
		{
			// The code starts the walk there; until it does, watch.
			wait 0.05;
			continue;
		}
		if (shoot_at_enemy(aimanim, fireanim))
		{
			unseen = 0;
			// The bolt is worked between shots.
			wait 0.5;
			continue;
		}
		unseen++;
		if (unseen >= 20 && throw_at_enemy(aimanim))
			unseen = 0;
		wait 0.05;
	}
}
