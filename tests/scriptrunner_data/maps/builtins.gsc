// The game's own builtin functions and methods: dvars, angles and vectors,
// an entity spawned with its fields, a method on it, and the level time that
// each frame advances by 50 ms. main runs before the first frame, as a
// level's main runs at the level start, so its first wait of 0.1 s ends in
// the third frame; a wait made within a frame ends two frames later.
main()
{
    setdvar("runner_door", "open");
    println("dvar " + getdvar("runner_door") + " " + getdvarint("runner_missing"));
    println("angles " + angleclamp180(270) + " " + angleclamp180(-190) + " " + absangleclamp180(-90));
    println("distance " + distance((0, 0, 0), (3, 4, 12)) + " " + distance2d((0, 0, 0), (3, 4, 12)));
    println("vectors " + vectornormalize((0, 0, 5)) + " " + vectordot((1, 2, 3), (4, 5, 6)));
    println("strings " + tolower("DOOR") + " " + getsubstr("proving", 2, 5) + " " + strtok("a b c", " ").size);
    crate = spawn("script_origin", (16, -32, 8));
    crate.targetname = "crate";
    println("spawned " + crate.classname + " at " + crate.origin);
    println("found " + (getent("crate", "targetname") == crate));
    start = gettime();
    wait 0.1;
    println("waited " + (gettime() - start) + " ms");
    start = gettime();
    wait 0.1;
    println("waited again " + (gettime() - start) + " ms");
    crate delete();
    println("deleted " + isdefined(crate) + " " + isdefined(getent("crate", "targetname")));
}
