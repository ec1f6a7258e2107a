// A tree that no file describes: the load drops when the trees are built.
#using_animtree("runner_missing");

main()
{
    println("never");
    x = %missing_anim;
}
