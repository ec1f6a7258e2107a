// More objects than the instance has variables for: a terminal error that
// ends the run.
main()
{
    println("filling");
    a = [];
    for (i = 0; i < 30000; i++)
        a[i] = [];
    println("never");
}
