// A thread that never waits is ended by the loop guard; the level and its
// other threads go on, and a plain runtime error is only reported.
main()
{
    thread ticker();
    wait 0.05;
    thread spinner();
    println("main goes on");
    x = undefined;
    y = x + 1;
    wait 0.1;
    println("main end");
}

ticker()
{
    for (i = 0; i < 4; i++)
    {
        println("tick " + i);
        wait 0.05;
    }
}

spinner()
{
    println("spinning");
    for (;;)
    {
    }
}
