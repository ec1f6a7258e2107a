// Builtins called wrongly: each gets the game's runtime error, which ends
// the call (its value is undefined) and the run goes on.
main()
{
    println("wrong type " + isdefined(distance(1, (0, 0, 0))));
    println("too few " + isdefined(distance((0, 0, 0))));
    crate = spawn("script_origin", (0, 0, 0));
    crate movez("up", 1);
    println("method wrong type");
    level movez(8, 1);
    println("method on the level");
    println("end");
}
