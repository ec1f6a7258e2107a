// A level whose functions come from an include and from other files named
// by "file::name", one of which calls back into this file.
#include maps\_tree_include;

main()
{
    println("tree main");
    included("from the include");
    maps\_tree_named::named("by file name");
    thread maps\_tree_named::worker();
    wait 0.05;
    println("tree end");
}

callback(text)
{
    println("callback " + text);
}
