// Plain records that level scripts keep in level.struct.

initstructs()
{
	level.struct = [];
}

createstruct()
{
	s = spawnstruct();
	level.struct[level.struct.size] = s;
	return s;
}
