// The "init" animation script of a dog: it prepares the dog once.

main()
{
	self.a_script = "dog_init";
	self.a_dog = true;
}
