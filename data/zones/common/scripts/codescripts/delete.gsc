// Run on an entity that the code removes.

main()
{
	self notify("deleted");
}
